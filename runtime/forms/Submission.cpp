/*
 * Builds the request that submitting a form sends. Submission reads the settings from the
 * submitter or the form, lets the caller resolve the address, and has FormDataSet collect the name
 * and value pairs in the order of ControlsOf. One of the three encoders then turns the pairs into
 * UTF-8 bytes, which become the query of a GET or the body of a POST. Values are read through
 * TFormState, so what was typed or set is sent, not the markup's defaults.
 */
#include "runtime/forms/Submission.h"

#include <algorithm>
#include <cwctype>
#include <random>

#include "base/Text.h"

namespace forms {

namespace {

// For keywords compared without regard to case: the method, the encoding and the _charset_ name.
// Addresses and targets keep their case.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The submitter's own form... attribute first, then the form's.
std::wstring Setting(const dom::TElement& form, const dom::TElement* submitter, std::wstring_view own,
                     std::wstring_view formName) {
  // Presence decides, not content: an empty attribute on the submitter still overrides the form's.
  if (submitter)
    if (const std::wstring* value = submitter->Attribute(own)) return *value;
  const std::wstring* value = form.Attribute(formName);
  return value ? *value : std::wstring();
}

// Looks at all ancestors, so a control nested deeper inside a datalist is found too.
bool InDatalist(const dom::TElement& control) {
  for (const dom::TElement* a = control.ParentElement(); a; a = a->ParentElement())
    if (a->IsHtml(L"datalist")) return true;
  return false;
}

// Line breaks as CR LF, as the encoding wants them.
std::wstring CrLf(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') {
      out += L"\r\n";
      // Skips the LF of a pair, so "\r\n" stays one break, while "\n\r" becomes two. Text that
      // already has CR LF comes out unchanged.
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void AppendEncoded(std::string& out, const std::wstring& text) {
  static const char kHex[] = "0123456789ABCDEF";
  // Works on UTF-8 bytes, not characters: "é" is C3 A9 and becomes "%C3%A9". "&", "=", "+" and "%"
  // aren't plain, so in a value they can't be taken for separators or escapes.
  for (const char c : WideToUtf8(text)) {
    // The cast to unsigned char matters: where char is signed, bytes from 80 up would turn into
    // huge numbers and index outside kHex.
    const unsigned b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '*' ||
                       b == '-' || b == '.' || b == '_';
    if (plain) {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

// A part's name in its quotes: line breaks and quotes escaped as the standard escapes them.
std::string QuotedName(const std::wstring& name) {
  std::string out;
  // A bare quote would end the name early and a bare line break would end the header line.
  for (const char c : WideToUtf8(name)) {
    if (c == '\n') out += "%0A";
    else if (c == '\r') out += "%0D";
    else if (c == '"') out += "%22";
    else out += c;
  }
  return out;
}

// The address with its query (what lies between "?" and "#") replaced; the fragment stays.
std::wstring WithQuery(const std::wstring& url, const std::string& query) {
  const size_t hash = url.find(L'#');
  const std::wstring fragment = hash == std::wstring::npos ? L"" : url.substr(hash);
  // A missing "?" or "#" gives npos, the largest value, so min picks whichever exists and comes
  // first. "a?x=1#top" with the query "q=2" becomes "a?q=2#top", and a "?" after the "#" stays
  // part of the fragment.
  std::wstring base = url.substr(0, std::min(url.find(L'?'), hash));
  // Copying byte by byte into wide characters works because UrlEncoded gives ASCII alone. An empty
  // query still leaves the "?".
  return base + L"?" + std::wstring(query.begin(), query.end()) + fragment;
}

}  // namespace

std::vector<TEntry> FormDataSet(TFormState& state, const dom::TElement& form, const dom::TElement* submitter) {
  std::vector<TEntry> entries;
  for (dom::TElement* control : ControlsOf(form)) {
    const TControlKind kind = KindOf(*control);
    if (InDatalist(*control) || IsDisabled(*control)) continue;
    // Of the buttons, the one that submitted the form is sent and no other.
    if (IsButton(kind) && control != submitter) continue;
    if ((kind == TControlKind::Checkbox || kind == TControlKind::Radio) && !state.Checked(*control)) continue;
    const std::wstring* nameAttribute = control->Attribute(L"name");
    const std::wstring name = nameAttribute ? *nameAttribute : L"";
    // Comes before the test for an empty name, since an image without a name still sends its point
    // as "x" and "y"; one named "map" sends "map.x" and "map.y". Fractions are cut off, so 12.7 is
    // sent as 12.
    if (kind == TControlKind::Image) {
      const TControlState* s = state.Find(*control);
      const std::wstring prefix = name.empty() ? L"" : name + L".";
      entries.emplace_back(prefix + L"x", std::to_wstring(static_cast<int>(s->ClickX)));
      entries.emplace_back(prefix + L"y", std::to_wstring(static_cast<int>(s->ClickY)));
      continue;
    }
    if (name.empty()) continue;
    if (kind == TControlKind::Select) {
      // One entry for each selected option under the same name, so a multiple select can give
      // several and a select without a choice none.
      for (dom::TElement* option : OptionsOf(*control))
        if (state.Selected(*option) && !IsDisabled(*option)) entries.emplace_back(name, OptionValue(*option));
    } else if (kind == TControlKind::Hidden && Lower(name) == L"_charset_") {
      entries.emplace_back(name, L"UTF-8");
    } else if (kind == TControlKind::Submit && control->IsHtml(L"input") && !control->HasAttribute(L"value")) {
      entries.emplace_back(name, L"Submit");  // the label it shows, as browsers send it
    } else {
      entries.emplace_back(name, state.Value(*control));
    }
  }
  return entries;
}

std::string UrlEncoded(const std::vector<TEntry>& entries) {
  std::string out;
  for (const TEntry& entry : entries) {
    // Testing for an empty string is enough to find the first entry, as each one adds at least its
    // "=". The pair "a b" and "1&2" becomes "a+b=1%262".
    if (!out.empty()) out += '&';
    AppendEncoded(out, CrLf(entry.first));
    out += '=';
    AppendEncoded(out, CrLf(entry.second));
  }
  return out;
}

// Draws 16 random hex digits until the result occurs in no name or value; otherwise a value could
// end its own part early.
std::string Boundary(const std::vector<TEntry>& entries) {
  std::string content;
  for (const TEntry& entry : entries) content += WideToUtf8(entry.first) + WideToUtf8(entry.second);
  std::random_device random;
  static const char kDigits[] = "0123456789abcdef";
  for (;;) {
    std::string boundary = "----TamsaFormBoundary";
    for (int i = 0; i < 16; ++i) boundary += kDigits[random() & 15];
    if (content.find(boundary) == std::string::npos) return boundary;
  }
}

// The boundary must be the one named in the content type. Each part starts with two dashes and the
// boundary, and two more dashes after the last one close the body; without entries that closing
// line is all there is.
std::string MultipartEncoded(const std::vector<TEntry>& entries, const std::string& boundary) {
  std::string out;
  for (const TEntry& entry : entries)
    out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + QuotedName(CrLf(entry.first)) +
           "\"\r\n\r\n" + WideToUtf8(CrLf(entry.second)) + "\r\n";
  return out + "--" + boundary + "--\r\n";
}

// Nothing is escaped here, so a value with a line break or "=" can't be told apart from the next
// entry with certainty.
std::string PlainTextEncoded(const std::vector<TEntry>& entries) {
  std::string out;
  for (const TEntry& entry : entries) out += WideToUtf8(CrLf(entry.first)) + "=" + WideToUtf8(CrLf(entry.second)) + "\r\n";
  return out;
}

// Gives no request for the dialog method or when the address doesn't resolve; both are settled
// before any entry is collected.
std::optional<TFormRequest> Submission(TFormState& state, const dom::TElement& form, const dom::TElement* submitter,
                                       const TResolve& resolve) {
  const std::wstring method = Lower(Setting(form, submitter, L"formmethod", L"method"));
  if (method == L"dialog") return std::nullopt;
  std::optional<std::wstring> action = resolve(Setting(form, submitter, L"formaction", L"action"));
  if (!action) return std::nullopt;
  TFormRequest request;
  request.Target = Setting(form, submitter, L"formtarget", L"target");
  const std::vector<TEntry> entries = FormDataSet(state, form, submitter);
  // A missing or unknown method counts as GET. The entries replace any query the action had.
  if (method != L"post") {
    request.Url = WithQuery(*action, UrlEncoded(entries));
    request.Method = L"GET";
    return request;
  }
  request.Url = *action;
  request.Method = L"POST";
  const std::wstring enctype = Lower(Setting(form, submitter, L"formenctype", L"enctype"));
  if (enctype == L"multipart/form-data") {
    // One boundary serves both the body and its content type, so it is made once and kept.
    const std::string boundary = Boundary(entries);
    request.Body = MultipartEncoded(entries, boundary);
    request.ContentType = L"multipart/form-data; boundary=" + std::wstring(boundary.begin(), boundary.end());
  } else if (enctype == L"text/plain") {
    request.Body = PlainTextEncoded(entries);
    request.ContentType = L"text/plain";
  } else {
    // Also the way for a missing or unknown encoding.
    request.Body = UrlEncoded(entries);
    request.ContentType = L"application/x-www-form-urlencoded";
  }
  return request;
}

}  // namespace forms
