/*
 * Picks the address a click stands for and decides whether it may be opened. linkAddressOf answers
 * the address as the element carries it, unchecked; allowedExternalUrl takes an address apart and
 * puts it together again from scheme, host, port and the rest. Callers should open that rebuilt
 * text, since the checks were made on its parts and not on the raw spelling. A part that does not
 * fit ends the check with no address.
 */
#include "shell/link_policy.h"

#include <algorithm>
#include <charconv>

namespace varno {

namespace {

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hexValue(char c) {
  if (isAsciiDigit(c)) return c - '0';
  c = lowerAscii(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The address as a URL parser reads it: leading and trailing controls and spaces removed, tabs
// and line breaks removed everywhere.
std::string cleaned(std::string_view address) {
  // Bytes are compared as unsigned, since a signed char would make UTF-8 bytes from 0x80 up
  // negative and trim them as controls.
  std::size_t begin = 0;
  std::size_t end = address.size();
  while (begin < end && static_cast<unsigned char>(address[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(address[end - 1]) <= 0x20) --end;
  std::string out;
  for (char c : address.substr(begin, end - begin))
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

// The host name of an authority, percent-decoded and lower-cased; none when it is not a plain
// ASCII domain name.
std::optional<std::string> domainOf(std::string_view text) {
  std::string host;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both hex digits must lie inside the text: "a%4" stops here, while "%41" gives 'A' and is
      // lower-cased below.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    const auto byte = static_cast<unsigned char>(c);
    // These checks come after decoding, so "%2e" passes as a dot but "%2f" is refused like a plain
    // slash.
    if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
    if (std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) return std::nullopt;
    host.push_back(lowerAscii(c));
  }
  if (host.empty()) return std::nullopt;
  return host;
}

}  // namespace

std::optional<std::string> allowedExternalUrl(std::string_view address) {
  const std::string url = cleaned(address);
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !isAsciiAlpha(url[0])) return std::nullopt;
  std::string scheme;
  for (char c : std::string_view(url).substr(0, colon)) {
    if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme.push_back(lowerAscii(c));
  }
  if (scheme != "https") return std::nullopt;

  // Any slashes, either way round, lead to the authority; it ends at the path, query or fragment.
  std::size_t start = colon + 1;
  while (start < url.size() && (url[start] == '/' || url[start] == '\\')) ++start;
  const std::size_t authorityEnd = std::min(url.find_first_of("/\\?#", start), url.size());
  std::string_view authority = std::string_view(url).substr(start, authorityEnd - start);

  // The last '@' ends the user information, so "a@b@host" has the user "a@b" and is refused. Empty
  // user information, as in "@host" or ":@host", is dropped.
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    const std::size_t split = userInfo.find(':');
    const std::string_view user = userInfo.substr(0, split);
    const std::string_view password =
        split == std::string_view::npos ? std::string_view{} : userInfo.substr(split + 1);
    if (!user.empty() || !password.empty()) return std::nullopt;
    authority = authority.substr(at + 1);
  }

  const std::size_t portColon = authority.find(':');
  const std::optional<std::string> host = domainOf(authority.substr(0, portColon));
  if (!host) return std::nullopt;
  std::string port;
  if (portColon != std::string_view::npos) {
    const std::string_view digits = authority.substr(portColon + 1);
    if (!std::all_of(digits.begin(), digits.end(), isAsciiDigit)) return std::nullopt;
    if (!digits.empty()) {
      unsigned long value = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      // The range check also covers digits too long for the number type, which from_chars reports
      // as an error. An empty port and 443 are left out of the result, and "08080" becomes
      // ":8080".
      if (error != std::errc() || end != digits.data() + digits.size() || value > 65535) return std::nullopt;
      if (value != 443) port = ":" + std::to_string(value);
    }
  }
  // The whole host must equal an entry, so a subdomain passes only when it is listed itself.
  if (std::find(kAllowedLinkHosts.begin(), kAllowedLinkHosts.end(), *host) == kAllowedLinkHosts.end())
    return std::nullopt;

  std::string rest = url.substr(authorityEnd);
  const std::size_t pathEnd = std::min(rest.find_first_of("?#"), rest.size());
  std::replace(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(pathEnd), '\\', '/');
  if (pathEnd == 0) rest.insert(0, "/");
  return "https://" + *host + port + rest;
}

std::optional<std::string> linkAddressOf(const std::vector<LinkElement>& fromClickedOutwards) {
  for (const LinkElement& element : fromClickedOutwards) {
    // The innermost element with an external address or the brand mark decides alone: when its
    // addresses are empty, the elements further out are not asked. A plain href without either is
    // passed over.
    if (!element.externalUrl && !element.fixedBrand) continue;
    if (element.externalUrl && !element.externalUrl->empty()) return element.externalUrl;
    if (element.href && !element.href->empty()) return element.href;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace varno
