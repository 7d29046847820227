// Errors as values: a fallible operation gives a Result<T> (a value or an error text) or a
// Status (nothing or an error text). Nothing here throws across a call.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace zuvan {

// What kind of failure an error is, for callers that treat one kind apart from the rest
// without reading its text.
enum class ErrorKind : std::uint8_t {
  Failed,     // the work could not be done
  Cancelled,  // the work was stopped on request
};

// The failure side of a Result: an error text and its kind.
struct Error {
  std::string text;
  ErrorKind kind = ErrorKind::Failed;
};

inline Error error(std::string text) {
  return Error{std::move(text)};
}

// The work was stopped on request: "Cancelled.".
inline Error cancelled_error() {
  return Error{"Cancelled.", ErrorKind::Cancelled};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(v_).text; }
  ErrorKind error_kind() const { return std::get<1>(v_).kind; }
  // The error side, to pass a failure on to a Result of another type.
  Error take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

// Success with no value, or an error text.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e) : error_(std::move(e.text)), kind_(e.kind), failed_(true) {}

  static Status success() { return Status(); }
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }
  ErrorKind error_kind() const { return kind_; }
  Error take_error() && { return Error{std::move(error_), kind_}; }

 private:
  std::string error_;
  ErrorKind kind_ = ErrorKind::Failed;
  bool failed_ = false;
};

}  // namespace zuvan

// Takes a Result's value into `name`, or returns its error from the enclosing function.
#define ZUVAN_TAKE(name, expr)                                    \
  auto name##_taken = (expr);                                     \
  if (!name##_taken) return std::move(name##_taken).take_error(); \
  auto name = std::move(name##_taken).value()

// Returns the error of a Result or Status from the enclosing function; the value is not kept.
#define ZUVAN_CHECK(expr)                                                                          \
  do {                                                                                             \
    if (auto zuvan_checked = (expr); !zuvan_checked) return std::move(zuvan_checked).take_error(); \
  } while (false)
