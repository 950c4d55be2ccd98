// The completion sound: libsndfile reads the wave file, ALSA's default device plays it.
#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <vector>

#include "system/sound.h"

namespace skellivar {

namespace {

// ALSA reports a missing device on standard error; the sound is optional, so say nothing.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Owns the libsndfile handle. A failed open leaves `file_` null, so `ok()` has to be checked
// before `get()` or `info()` is used.
class SoundFile {
 public:
  explicit SoundFile(const std::string& path) { file_ = sf_open(path.c_str(), SFM_READ, &info_); }
  ~SoundFile() {
    if (file_ != nullptr) {
      sf_close(file_);
    }
  }
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;
  bool ok() const { return file_ != nullptr && info_.channels > 0 && info_.samplerate > 0; }
  SNDFILE* get() const { return file_; }
  const SF_INFO& info() const { return info_; }

 private:
  SF_INFO info_{};
  SNDFILE* file_ = nullptr;
};

class PlaybackDevice {
 public:
  PlaybackDevice(int channels, int sample_rate) {
    // Set before the open, since a missing device is reported during that call.
    snd_lib_error_set_handler(IgnoreAlsaMessage);
    if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      pcm_ = nullptr;
      return;
    }
    constexpr unsigned kLatencyMicroseconds = 200000;
    if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(channels), static_cast<unsigned>(sample_rate),
                           1 /* resample when the device needs it */, kLatencyMicroseconds) < 0) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
    }
  }
  ~PlaybackDevice() {
    if (pcm_ != nullptr) {
      // Waits until the queued frames have been played; closing alone would cut off the end of the
      // sound.
      snd_pcm_drain(pcm_);
      snd_pcm_close(pcm_);
    }
    // Reached after a failed open too, because the constructor returns normally. A null handler
    // brings back ALSA's default one.
    snd_lib_error_set_handler(nullptr);
  }
  PlaybackDevice(const PlaybackDevice&) = delete;
  PlaybackDevice& operator=(const PlaybackDevice&) = delete;
  bool ok() const { return pcm_ != nullptr; }

  // False when the device has failed for good.
  bool Write(const short* frames, snd_pcm_uframes_t count, int channels) {
    while (count > 0) {
      snd_pcm_sframes_t written = snd_pcm_writei(pcm_, frames, count);
      if (written < 0) {
        // After an underrun or a suspend the stream is made ready again, and the same frames are
        // retried because neither `frames` nor `count` has moved.
        if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) {
          return false;
        }
        continue;
      }
      // ALSA counts frames but the pointer steps over samples: 1000 stereo frames written advance
      // it by 2000.
      frames += written * channels;
      count -= static_cast<snd_pcm_uframes_t>(written);
    }
    return true;
  }

 private:
  snd_pcm_t* pcm_ = nullptr;
};

}  // namespace

void PlaySoundFile(const std::string& path) {
  const SoundFile sound(path);
  if (!sound.ok()) {
    return;
  }
  const int channels = sound.info().channels;
  // Its destructor drains the device, so returning from this function waits for the last block to
  // be heard.
  PlaybackDevice device(channels, sound.info().samplerate);
  if (!device.ok()) {
    return;
  }
  constexpr sf_count_t kFramesPerBlock = 4096;
  // A frame holds one sample per channel, so a stereo block needs 8192 shorts.
  std::vector<short> block(static_cast<std::size_t>(kFramesPerBlock * channels));
  sf_count_t frames = 0;
  // libsndfile converts samples to 16 bits, matching the device's format. The last block may be
  // short, so the count actually read is passed on; 0 ends the loop.
  while ((frames = sf_readf_short(sound.get(), block.data(), kFramesPerBlock)) > 0) {
    if (!device.Write(block.data(), static_cast<snd_pcm_uframes_t>(frames), channels)) {
      return;
    }
  }
}

}  // namespace skellivar
