#pragma once
// One Tcl value held by reference count. Every value handed to Tcl travels as its own Obj, so text typed by a
// user is never parsed as script.
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secret_text.h"

typedef struct Tcl_Obj Tcl_Obj;

namespace corvelle::tk {

class Obj {
 public:
  Obj();  // the empty string
  Obj(std::string_view text);  // NOLINT: implicit so that option values read naturally
  Obj(const std::string& text) : Obj(std::string_view(text)) {}
  Obj(const char* text) : Obj(std::string_view(text)) {}
  Obj(int value);
  Obj(long value);
  Obj(long long value);
  Obj(double value);
  // Takes a new reference to an existing Tcl value.
  static Obj wrap(Tcl_Obj* obj);
  static Obj list(const std::vector<Obj>& items);

  Obj(const Obj& other);
  Obj(Obj&& other) noexcept;
  Obj& operator=(Obj other) noexcept;
  ~Obj();

  Tcl_Obj* get() const { return obj_; }

  // UTF-8 text of the value.
  std::string str() const;
  // The same for a value that is a secret: its bytes go straight into wiped storage, and when this handle
  // is the value's only holder the value's own bytes are overwritten too, so that Tcl frees no copy.
  crypto::SecretText secret_text() const;
  // Conversions that throw std::runtime_error naming the value when it does not have that form.
  long long to_int() const;
  double to_double() const;
  bool to_bool() const;
  std::vector<Obj> to_list() const;

 private:
  explicit Obj(Tcl_Obj* obj, bool);
  Tcl_Obj* obj_;
};

// Options of a widget or item, each value its own Obj: {{"-bg", "#0C0C0C"}, {"-width", 1080}}.
struct Option {
  std::string name;
  Obj value;
};
using Options = std::vector<Option>;

}  // namespace corvelle::tk
