/*
 * Classifies a socket error by looking its number up in two constant tables, the retryable one
 * first, and reports a number found in neither to the user. The numbers follow Winsock, so a raw
 * POSIX errno such as 11 would count as unknown.
 */
#include <algorithm>
#include <iterator>

#include "framework/core/gCMessageBox.h"
#include "net/CTCPSocket.h"

namespace {

// Failures after which the same operation may well succeed later.
constexpr uint32_t kRetryable[] = {10035, 10036, 10038, 10048, 10049, 10051, 10053, 10054,
                                   10055, 10057, 10058, 10060, 10061, 11001, 11002};
// Failures that leave networking unusable.
constexpr uint32_t kFatal[] = {10004, 10013, 10014, 10022, 10024, 10037, 10041, 10043,
                               10044, 10045, 10047, 10050, 10056, 10091, 10092, 10093,
                               10101, 10102, 10103, 10104, 10105, 10106, 10107, 10108,
                               10109, 10110, 10111, 10112, 11003, 11004};

bool Lists(const uint32_t* first, const uint32_t* last, uint32_t code) {
  return std::find(first, last, code) != last;
}

}  // namespace

gCStatus CTCPSocket::GetErrFatality(uint32_t error) {
  // The tables share no code, so the order matters only if one is ever added to both: it would
  // then count as retryable.
  if (Lists(std::begin(kRetryable), std::end(kRetryable), error)) return kStatusNetOperation;
  if (Lists(std::begin(kFatal), std::end(kFatal), error)) return kStatusNetFailure;
  // Zero is in neither table, so calling this without an error also brings up the box.
  const gCString text = gCString(u"Unknown net error detected by GetErrFatality (")
                            .ConcatUInt(error)
                            .Concat(gCString(u")."));
  (void)ShowMessageBox(std::u16string_view(text.Text(), static_cast<size_t>(text.GetLength())),
                       u"Message");  // an OK box has nothing to answer
  return kStatusFailure;
}
