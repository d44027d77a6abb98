/*
 * Gets a print session from the active services, or a headless one when they give none.
 */
#include "platform/Printing.h"

#include "platform/BackendServices.h"

namespace plat {

std::unique_ptr<PrintSession> CreatePrintSession() {
  std::unique_ptr<PrintSession> session = ActiveServices().CreatePrintSession();
  return session ? std::move(session) : CreateHeadlessPrintSession();
}

}  // namespace plat
