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

  static Price number(double v) { return Price{Kind::number, v}; }
  static Price not_available() { return Price{Kind::not_available, 0}; }
  static Price none() { return Price{Kind::empty, 0}; }

  bool is_number() const { return kind == Kind::number; }

  friend bool operator==(const Price&, const Price&) = default;
};

}  // namespace corvelle::engine
