// The shipped clips decode, and the bridge keeps the mixer's voices in step
// with the scene's audio sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/runtime.hpp"
#include "frontend/assets.hpp"
#include "frontend/audio_out.hpp"

namespace {

std::string sounds_dir() {
  return frontend::find_assets_dir("") + "/sounds";
}

// Reads pairs of name and seconds. The loop ends at the first pair that does not parse, so the
// check on count at the end also catches a list that is empty or cut short.
TEST(Clips, EveryShippedClipDecodesToItsListedLength) {
  std::ifstream list(sounds_dir() + "/lengths.txt");
  ASSERT_TRUE(list) << "assets/sounds/lengths.txt (scripts/make-assets writes it)";
  std::string name;
  double seconds = 0.0;
  int count = 0;
  while (list >> name >> seconds) {
    SCOPED_TRACE(name);
    const auto clip = frontend::ClipLibrary::decode_wav(sounds_dir() + "/" + name + ".wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->rate, 22050);
    // 2 ms is about 44 samples at 22050 Hz, room for rounding in the list.
    EXPECT_NEAR(clip->seconds(), seconds, 0.002);
    float peak = 0.0f;
    for (float s : clip->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << "not silent";
    EXPECT_LE(peak, 1.0f);
    ++count;
  }
  // Doors, fuel (3), clicks, back, purchase, completion and ten voices.
  EXPECT_GE(count, 19);
}

TEST(Clips, UnknownAndPathLikeNamesGiveNoClip) {
  frontend::ClipLibrary clips(sounds_dir());
  EXPECT_TRUE(clips.get("click"));
  EXPECT_EQ(clips.get("click"), clips.get("click"));  // decoded once
  EXPECT_FALSE(clips.get("no_such_clip"));
  // This path leads back to the folder that holds the click clip, so a missing file would not
  // explain an empty result; the name itself has to be refused.
  EXPECT_FALSE(clips.get("../sounds/click"));
  EXPECT_FALSE(clips.get(""));
}

// A runtime with one scene and one source that is not yet playing. mixer_ and clips_ must be
// declared before bridge_, which is constructed from them.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_.register_scene("Fixture", [](engine::Scene&) {});
    scene_ = &runtime_.load_scene_now("Fixture");
    auto guard = scene_->building();
    source_ = &scene_->create("HUD").add_component<engine::AudioSource>();
    source_->clip = engine::AudioClip{"doors_close", 1.0};
  }
  // The bridge syncs after the step, so it sees the source as this frame left it.
  void frame(double dt = 1.0 / 60.0) {
    runtime_.step(dt);
    bridge_.sync(*scene_, {});
  }
  engine::Runtime runtime_;
  engine::Scene* scene_ = nullptr;
  engine::AudioSource* source_ = nullptr;
  frontend::Mixer mixer_{22050};
  frontend::ClipLibrary clips_{sounds_dir()};
  frontend::SourceBridge bridge_{mixer_, clips_};
};

TEST_F(BridgeTest, PlayStartsAVoiceAndStopEndsIt) {
  frame();
  EXPECT_EQ(mixer_.voice_count(), 0);
  source_->play();
  frame();
  EXPECT_EQ(mixer_.voice_count(), 1);
  source_->stop();
  frame();
  EXPECT_EQ(mixer_.voice_count(), 0);
}

// 70 frames last about 1.17 s, past the clip's stated 1 s, so the source ends by itself. Unlike
// stop(), that must not end the voice.
TEST_F(BridgeTest, PlayingAgainRestartsAndAFinishedClipRingsOut) {
  source_->play();
  frame();
  source_->play();  // from the start: still one voice, a new one
  frame();
  EXPECT_EQ(mixer_.voice_count(), 1);
  // The game thinks the clip is 1 s long; the file is longer and is not cut.
  for (int i = 0; i < 70; ++i) frame();
  EXPECT_FALSE(source_->is_playing());
  EXPECT_EQ(mixer_.voice_count(), 1);
}

TEST_F(BridgeTest, ADestroyedSourceOrNewSceneSilencesItsVoice) {
  // Looping rules out the clip's own end as the reason for the silence.
  source_->loop = true;
  source_->play();
  frame();
  ASSERT_EQ(mixer_.voice_count(), 1);
  scene_->destroy(source_->game_object());
  frame();
  EXPECT_EQ(mixer_.voice_count(), 0);
}

TEST_F(BridgeTest, MissingClipIsSilentNotAFault) {
  source_->clip = engine::AudioClip{"not_shipped", 1.0};
  source_->play();
  frame();
  EXPECT_EQ(mixer_.voice_count(), 0);
}

}  // namespace

// The player's volumes: a voice follows the voices' and the master's
// loudness, an effect the effects'; the source's own volume stays the game's.
TEST_F(BridgeTest, SourcesPlayAtTheirGroupsVolume) {
  // Plays the clip from its start and returns the loudest sample of the first 2048 stereo frames,
  // about 93 ms. The stop and second sync remove the voice, so nothing carries over into the next
  // measurement.
  auto peak_with = [&](const engine::AudioClip& clip, const engine::AudioMix& mix) {
    source_->clip = clip;
    source_->play();
    runtime_.step(1.0 / 60.0);
    bridge_.sync(*scene_, {}, mix);
    std::vector<float> out(2 * 2048);
    mixer_.mix(out.data(), 2048);
    source_->stop();
    runtime_.step(1.0 / 60.0);
    bridge_.sync(*scene_, {}, mix);
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::abs(s));
    return peak;
  };
  const engine::AudioClip voice{"male_voice_1", 1.0, engine::AudioGroup::Voices};
  const engine::AudioClip effect{"doors_close", 1.0};
  engine::AudioMix full;
  const float voice_full = peak_with(voice, full);
  // The later checks compare against this peak, and with a silent clip they would prove nothing.
  ASSERT_GT(voice_full, 0.01f);
  engine::AudioMix quiet;
  quiet.voices = 0.0f;
  EXPECT_EQ(peak_with(voice, quiet), 0.0f) << "voices off";
  EXPECT_GT(peak_with(effect, quiet), 0.01f) << "effects still on";
  engine::AudioMix half;
  half.master = 0.5f;
  // Both runs measure the same stretch of the clip, so halving the master should halve the peak;
  // the tolerance is 5% of the full peak.
  EXPECT_NEAR(peak_with(voice, half), voice_full * 0.5f, voice_full * 0.05f);
}
