// Result<T>: what a step that hands back a value gives: the value, or the one
// line that says why there is none, as the programs print it. The sibling of
// Outcome for readers and tools that make something; a caller checks one
// thing and passes the reason on unchanged, and nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/outcome.h"

template <typename T>
class [[nodiscard]] Result {
 public:
  // It went well, with its value.
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

  // A failure, with its reason: the missing value, not the text, says that
  // it failed.
  static Result failed(std::string reason) { return Result(std::move(reason), Failure{}); }

  // The failure an Outcome carries, for a step that failed before it could
  // make anything. The outcome must be a failure.
  static Result failed(const Outcome& outcome) { return failed(outcome.reason()); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& reason() const { return reason_; }  // empty when it went well

  // The value; only for a result that is ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // How it ended, without the value.
  Outcome outcome() const { return ok() ? Outcome() : Outcome::failed(reason_); }

 private:
  struct Failure {};
  Result(std::string reason, Failure) : reason_(std::move(reason)) {}

  std::optional<T> value_;
  std::string reason_;
};
