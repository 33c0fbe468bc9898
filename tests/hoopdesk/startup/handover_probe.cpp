// A start of the program reduced to its single-instance step: hands its arguments to a running
// program (exit code 1), fails to (exit code 2) or finds none (exit code 3, so a test tells them
// apart). Warnings and the failure go to standard error; how long the step took ("took N ms") and
// the notices of a start that runs go to standard output.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "hoopdesk/startup/singleinstance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  TSingleInstance instance(TSingleInstance::DefaultPaths());
  const auto started = std::chrono::steady_clock::now();
  const TSingleInstance::TStartResult result = instance.Start(args);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  std::printf("took %lld ms\n", static_cast<long long>(took.count()));
  for (const std::string& notice : result.notices) std::printf("notice: %s\n", notice.c_str());
  for (const std::string& warning : result.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  switch (result.role) {
    case TSingleInstance::TRole::HandedOver:
      return 1;
    case TSingleInstance::TRole::HandOverFailed:
      std::fprintf(stderr, "failed: %s\n", result.failure.c_str());
      return 2;
    case TSingleInstance::TRole::Running:
      break;
  }
  return 3;
}
