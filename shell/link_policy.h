#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// The hosts whose https addresses the application opens: the maker's web site, its www host
// and its tools server.
inline constexpr std::array<std::string_view, 3> kAllowedLinkHosts = {"varno.dev", "www.varno.dev",
                                                                      "tools.varno.dev"};
// The two addresses of the About dialog, each labelled with its host name.
inline constexpr std::string_view kMakerSiteUrl = "https://varno.dev";
inline constexpr std::string_view kMakerSiteLabel = "varno.dev";
inline constexpr std::string_view kToolsServerUrl = "https://tools.varno.dev";
inline constexpr std::string_view kToolsServerLabel = "tools.varno.dev";
// The class of the editor's brand mark, which links to the maker's web site.
inline constexpr std::string_view kFixedBrandClass = "varno-bpmn-fixed-brand";

// The address to hand to the browser when `address` is an absolute https URL without user name
// or password on one of the allowed hosts (any port, path or query); none otherwise. The answer
// is the address rebuilt from its parsed parts, so the browser sees exactly the checked host.
std::optional<std::string> allowedExternalUrl(std::string_view address);

// One element on the way from a clicked element outwards to the window.
struct LinkElement {
  std::optional<std::string> externalUrl;  // its data-external-url value, when it has one
  bool fixedBrand = false;                 // it carries kFixedBrandClass
  std::optional<std::string> href;         // its link target, when it has one
};

// The address a click means: the nearest element carrying an external address or the brand
// class gives its external address, else its href. None (the click is not a link click) when
// no element qualifies or the nearest one has neither.
std::optional<std::string> linkAddressOf(const std::vector<LinkElement>& fromClickedOutwards);

}  // namespace varno
