#pragma once
// The game's identifier record: tracking, store and advertising ids of the
// build. Nothing in the game reads it; the facade takes its ids from its own
// fields. The values come from the build settings (packages/adservices).

#include <string>
#include <string_view>

#include "kerbside_ad_ids.hpp"

class AddIds {
 public:
  static inline const std::string AnalyticsTrackingID = kerbside_ad_ids::kAnalyticsTrackingId;
  static inline const std::string AppName = kerbside_ad_ids::kAppName;
  static inline const std::string PackageName = kerbside_ad_ids::kPackageName;
  static inline const std::string VersionCode = kerbside_ad_ids::kVersionCode;
  static inline const std::string BannerIDAndroid = kerbside_ad_ids::kBannerIdAndroid;
  static inline const std::string InterstitialIDAndroid = kerbside_ad_ids::kInterstitialIdAndroid;
  static inline const std::string BannerIDIOS = kerbside_ad_ids::kBannerIdIos;
  static inline const std::string InterstitialIDIOS = kerbside_ad_ids::kInterstitialIdIos;
  // Seven digits each.
  static inline const std::string VeltoIDAndroid = kerbside_ad_ids::kVideoGameIdAndroid;
  static inline const std::string VeltoIDIOS = kerbside_ad_ids::kVideoGameIdIos;

  // The third ad network: app ids of 24 and signatures of 40 hex digits.
  static constexpr std::string_view PartnerAppIDAndroid = kerbside_ad_ids::kPartnerAppIdAndroid;
  static constexpr std::string_view PartnerAppSignatureAndroid =
      kerbside_ad_ids::kPartnerAppSignatureAndroid;
  static constexpr std::string_view PartnerAppIDIOS = kerbside_ad_ids::kPartnerAppIdIos;
  static constexpr std::string_view PartnerAppSignatureIOS =
      kerbside_ad_ids::kPartnerAppSignatureIos;
};
