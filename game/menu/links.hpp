#pragma once
// The outbound links of the game: its store page, the maker's developer page
// and the privacy-policy page. The build sets the defaults (cache variables
// KERBSIDE_STORE_URL, KERBSIDE_DEVELOPER_URL and KERBSIDE_PRIVACY_URL, passed
// as compile definitions of the same names); an environment variable of the
// same name overrides each one at run time. The application facade opens only
// http and https links, without a shell.

#include <string>

namespace links {

std::string store_page();
std::string developer_page();
std::string privacy_policy_page();

}  // namespace links
