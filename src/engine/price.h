#pragma once
// A US dollar price as the price service reported it.
namespace corvelle::engine {

struct Price {
  enum class Kind {
    number,         // the reply carried a number
    not_available,  // the request or its reply failed: shown as "N/A"
    empty,          // the reply carried no price (no member, or null)
  };

  Kind kind = Kind::empty;
  double value = 0;
  // The reply wrote the number without a fraction or exponent (1, not 1.0); shown the same way.
  bool integral = false;

  static Price number(double v, bool is_integral) { return Price{Kind::number, v, is_integral}; }
  static Price not_available() { return Price{Kind::not_available, 0, false}; }
  static Price none() { return Price{Kind::empty, 0, false}; }

  bool is_number() const { return kind == Kind::number; }

  friend bool operator==(const Price&, const Price&) = default;
};

}  // namespace corvelle::engine
