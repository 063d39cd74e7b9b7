/*
 * Holds the replaceable exit function; a null replacement restores std::exit, so EndProcess always
 * has a function to call.
 */
#include "app/handlers/process_exit.h"

#include <cstdlib>

namespace kr {
namespace {

ProcessExit processExit = std::exit;

}  // namespace

void SetProcessExit(ProcessExit exitFunction) {
  processExit = exitFunction ? exitFunction : std::exit;
}

void EndProcess(int status) {
  processExit(status);
}

}  // namespace kr
