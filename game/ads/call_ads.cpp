/*
 * Forwards calls from scene controls to the current AdsManager, looked up at each call so that no
 * control keeps an old facade.
 */
#include "game/ads/call_ads.hpp"

#include "game/ads/ads_manager.hpp"

void CallAds::ShowIntestetial() {
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowInterstitial();
}

void CallAds::ShowBaner() {
  if (AdsManager* ads = AdsManager::Instance()) ads->Showbanner();
}

void CallAds::HideBaner() {
  if (AdsManager* ads = AdsManager::Instance()) ads->HideBanner();
}

void CallAds::Showvelto() {
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowveltoAds();
}
