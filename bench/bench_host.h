#pragma once
// A host for benchmarks that run whole stages: every waiting poll (a message box)
// gets the one key it was made with, busy polls get nothing, and there is no mouse.
#include <string>

#include "host/host.h"

namespace corvane::bench {

class AnsweringHost : public Host {
 public:
  explicit AnsweringHost(std::string key) : key_(std::move(key)) {}
  std::string PollKey(PollKind kind) override { return kind == PollKind::Waiting ? key_ : ""; }
  MouseSample ReadMouse() override { return {}; }
  int MouseButtonCount() override { return 0; }
  void Beep() override {}
  double Now() override { return 0; }

 private:
  std::string key_;
};

}  // namespace corvane::bench
