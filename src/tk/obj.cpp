/*
 * Moves values between C++ and Tcl, each handle owning one counted reference. Text going in passes
 * through new_text and text coming out through str or secret_text, which convert between standard
 * UTF-8 and Tcl's form only when the bytes are not plain ASCII. The numeric, boolean and list
 * readers let Tcl parse the value and turn a refusal into an exception that quotes a shortened
 * copy of it.
 */
#include "tk/obj.h"

#include <tcl.h>

#include <climits>
#include <mutex>
#include <stdexcept>

#include "tk/tcl_library.h"

namespace corvelle::tk {
namespace {

// ASCII bytes are the same in both forms, so such text needs no conversion. NUL is excluded
// because Tcl stores it as two bytes.
bool plain_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c == 0 || c >= 0x80) return false;
  }
  return true;
}

// Tcl lengths are ints here; a larger size would turn negative or wrong in the cast, so it throws
// instead.
int checked_length(std::size_t n) {
  if (n > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long for Tcl");
  return static_cast<int>(n);
}

// Tcl keeps text in its own form of UTF-8 (NUL as two bytes, characters beyond the BMP as surrogate pairs);
// the conversion through the "utf-8" encoding turns standard UTF-8 into that form and back.
Tcl_Obj* new_text(std::string_view text) {
  if (plain_ascii(text)) return Tcl_NewStringObj(text.data(), checked_length(text.size()));
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(utf8_encoding(), text.data(), checked_length(text.size()), &ds);
  Tcl_Obj* obj = Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return obj;
}

// Bounds the length of error messages: 50 bytes become the first 40 plus three dots.
std::string short_text(const Obj& o) {
  std::string s = o.str();
  if (s.size() > 40) s = s.substr(0, 40) + "...";
  return s;
}

}  // namespace

// A value fresh from Tcl has a count of zero, so this increment makes the handle its first holder;
// for an existing value it adds one more. The bool carries nothing and just keeps this overload
// apart from the public ones.
Obj::Obj(Tcl_Obj* obj, bool) : obj_(obj) { Tcl_IncrRefCount(obj_); }

Obj::Obj() : Obj(std::string_view()) {}

// The comma operator fixes the order: the library is made ready before the first Tcl call.
Obj::Obj(std::string_view text) : Obj((ensure_tcl_library(), new_text(text)), true) {}

Obj::Obj(int value) : Obj(static_cast<long long>(value)) {}

Obj::Obj(long value) : Obj(static_cast<long long>(value)) {}

Obj::Obj(long long value) : Obj((ensure_tcl_library(), Tcl_NewWideIntObj(value)), true) {}

Obj::Obj(double value) : Obj((ensure_tcl_library(), Tcl_NewDoubleObj(value)), true) {}

Obj Obj::wrap(Tcl_Obj* obj) { return Obj(obj, true); }

Obj Obj::list(const std::vector<Obj>& items) {
  ensure_tcl_library();
  Tcl_Obj* l = Tcl_NewListObj(0, nullptr);
  for (const Obj& item : items) Tcl_ListObjAppendElement(nullptr, l, item.get());
  return Obj(l, true);
}

Obj::Obj(const Obj& other) : obj_(other.obj_) { Tcl_IncrRefCount(obj_); }

// The source is left null, so it may afterwards only be destroyed or assigned to; the other
// methods hand the pointer to Tcl unchecked.
Obj::Obj(Obj&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }

// The by-value parameter already holds its own reference, so self-assignment works, and the old
// value is released when the parameter goes.
Obj& Obj::operator=(Obj other) noexcept {
  std::swap(obj_, other.obj_);
  return *this;
}

Obj::~Obj() {
  if (obj_) Tcl_DecrRefCount(obj_);
}

std::string Obj::str() const {
  int len = 0;
  const char* bytes = Tcl_GetStringFromObj(obj_, &len);
  std::string_view raw(bytes, static_cast<std::size_t>(len));
  if (plain_ascii(raw)) return std::string(raw);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8_encoding(), bytes, len, &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<std::size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

crypto::SecretText Obj::secret_text() const {
  int len = 0;
  char* bytes = Tcl_GetStringFromObj(obj_, &len);
  const std::string_view raw(bytes, static_cast<std::size_t>(len));
  crypto::SecretText out;
  if (plain_ascii(raw)) {
    out = crypto::SecretText(raw);
  } else {
    // Tcl's form of UTF-8 turns into the standard one in place of the buffer: a character never takes more
    // than twice its bytes there (a lone byte of Tcl's form stands for a Latin-1 character), and the
    // converter wants room to spare at the end.
    crypto::SecretString& buffer = out.buffer();
    // Ten bytes of Tcl text get 36 bytes of room; the resize below trims to what was written.
    buffer.resize(2 * raw.size() + 16);
    int wrote = 0;
    Tcl_UtfToExternal(nullptr, utf8_encoding(), bytes, len, TCL_ENCODING_START | TCL_ENCODING_END, nullptr,
                      buffer.data(), static_cast<int>(buffer.size()), nullptr, &wrote, nullptr);
    buffer.resize(static_cast<std::size_t>(wrote));
  }
  // Must follow the copy above. With another holder the bytes stay, since that holder still reads
  // them; otherwise the value no longer contains its text, so a second read would not return the
  // secret.
  if (!Tcl_IsShared(obj_)) crypto::wipe(std::span(reinterpret_cast<std::uint8_t*>(bytes), raw.size()));
  return out;
}

long long Obj::to_int() const {
  Tcl_WideInt v = 0;
  if (Tcl_GetWideIntFromObj(nullptr, obj_, &v) != TCL_OK) {
    throw std::runtime_error("expected an integer, got \"" + short_text(*this) + "\"");
  }
  return v;
}

double Obj::to_double() const {
  double v = 0;
  if (Tcl_GetDoubleFromObj(nullptr, obj_, &v) != TCL_OK) {
    throw std::runtime_error("expected a number, got \"" + short_text(*this) + "\"");
  }
  return v;
}

// Accepts Tcl's spellings, such as yes, off, true or any number, where zero is false.
bool Obj::to_bool() const {
  int v = 0;
  if (Tcl_GetBooleanFromObj(nullptr, obj_, &v) != TCL_OK) {
    throw std::runtime_error("expected a boolean, got \"" + short_text(*this) + "\"");
  }
  return v != 0;
}

std::vector<Obj> Obj::to_list() const {
  int n = 0;
  Tcl_Obj** elems = nullptr;
  if (Tcl_ListObjGetElements(nullptr, obj_, &n, &elems) != TCL_OK) {
    throw std::runtime_error("expected a list, got \"" + short_text(*this) + "\"");
  }
  std::vector<Obj> out;
  out.reserve(static_cast<std::size_t>(n));
  // The array belongs to the list; each wrap takes its own reference, so the elements outlive it.
  for (int i = 0; i < n; ++i) out.push_back(wrap(elems[i]));
  return out;
}

}  // namespace corvelle::tk
