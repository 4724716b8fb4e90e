// Form submission as the HTML standard describes it: the form data set (the successful
// controls' names and values, the submitter's among them), and the navigation it makes: for
// GET the action address with its query replaced by the data (urlencoded), for POST the data
// as the body, encoded as the form's enctype says (urlencoded, multipart/form-data or
// text/plain). The integration sends that navigation through before-browse like a link.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/forms/FormState.h"

namespace forms {

using TEntry = std::pair<std::wstring, std::wstring>;

struct TFormRequest {
  std::wstring Url;          // absolute
  std::wstring Method;       // "GET" or "POST"
  std::string Body;          // POST: the encoded data
  std::wstring ContentType;  // POST: the encoding, with its boundary for multipart
  std::wstring Target;       // the browsing context the form names ("" for its own)
};

// Resolves an address written in the page against the document's base; "" stands for the
// document's own address. Null when it makes no address.
using TResolve = std::function<std::optional<std::wstring>(const std::wstring& relative)>;

// The entries of form's data set in tree order; submitter is the button that submits it (null
// when none does).
std::vector<TEntry> FormDataSet(TFormState& state, const dom::TElement& form, const dom::TElement* submitter);
// name=value pairs joined by "&": UTF-8, space as "+", all but *-._ and ASCII letters and
// digits as %XX, line breaks as CR LF.
std::string UrlEncoded(const std::vector<TEntry>& entries);
// Each entry a part between "--" boundary lines, its name quoted (line breaks and quotes as
// %0A, %0D, %22), names and values UTF-8 with line breaks as CR LF.
// A boundary for MultipartEncoded that no name or value of entries holds.
std::string Boundary(const std::vector<TEntry>& entries);
std::string MultipartEncoded(const std::vector<TEntry>& entries, const std::string& boundary);
// name=value lines ending in CR LF, as they are, in UTF-8.
std::string PlainTextEncoded(const std::vector<TEntry>& entries);
// What submitting form makes; none when the action makes no address or the method is dialog.
std::optional<TFormRequest> Submission(TFormState& state, const dom::TElement& form, const dom::TElement* submitter,
                                       const TResolve& resolve);

}  // namespace forms
