// Outcome: how a step that hands back no value ended: well, or with the one
// line that says why not, as the programs print it. The readers and the
// tools report every failure this way, so a caller checks one thing and
// passes the reason on unchanged; nothing they do throws.
#pragma once

#include <string>
#include <utility>

class [[nodiscard]] Outcome {
 public:
  Outcome() = default;  // it went well

  // A failure, with its reason (which may be empty: the flag, not the text,
  // says that it failed).
  static Outcome failed(std::string reason) {
    Outcome outcome;
    outcome.failed_ = true;
    outcome.reason_ = std::move(reason);
    return outcome;
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& reason() const { return reason_; }  // empty when it went well

 private:
  bool failed_ = false;
  std::string reason_;
};
