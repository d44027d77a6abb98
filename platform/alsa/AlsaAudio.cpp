/*
 * Plays PCM sound on ALSA's default device through a sink that a threaded output drives. Opening
 * an output checks the format, tries the device and falls back to a silent sink. The device handle
 * is non-blocking: when its buffer is full, the writer sleeps in poll on the device's descriptors
 * together with an eventfd, so a wake from outside ends the sleep at once. The loops then look at
 * their caller's flag again, so that flag has to be set before the wake is sent.
 */
#include "platform/alsa/AlsaAudio.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/AudioOutputThread.h"

namespace plat {
namespace {

// The library prints every failed open; a machine without sound is not an error here.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

constexpr unsigned kLatencyMicroseconds = 100000;

class AlsaSink final : public AudioSink {
 public:
  static std::unique_ptr<AudioSink> Open(const PcmFormat& format) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&QuietAlsaErrors); });
    snd_pcm_t* pcm = nullptr;
    // Non-blocking mode makes a full buffer come back as -EAGAIN from the write in Play, which can
    // then wait on the eventfd too; a blocking write could not be interrupted.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      return nullptr;
    }
    const snd_pcm_format_t sample = format.bits == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The 1 lets ALSA resample when the hardware lacks the rate. Whichever of the two steps fails,
    // the eventfd is closed only if it was made.
    if (wake < 0 || snd_pcm_set_params(pcm, sample, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                                       format.rate, 1, kLatencyMicroseconds) < 0) {
      if (wake >= 0) close(wake);
      snd_pcm_close(pcm);
      return nullptr;
    }
    return std::unique_ptr<AudioSink>(new AlsaSink(pcm, wake, format));
  }

  ~AlsaSink() override {
    snd_pcm_close(pcm_);
    close(wake_);
  }

  void Play(const uint8_t* data, uint32_t length, const std::atomic<bool>& interrupted) override {
    const uint32_t frameBytes = format_.BytesPerFrame();
    // Whole frames only: with 4 bytes per frame, a length of 10 plays 2 frames and ignores the
    // last 2 bytes.
    snd_pcm_uframes_t left = length / frameBytes;
    while (left > 0 && !interrupted) {
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, left);
      if (n == -EAGAIN) {
        WaitForRoom();
        continue;
      }
      if (n < 0) {
        // Recovery prepares the device again after an underrun or a suspend, and the same data is
        // then written once more.
        if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return;  // the rest is lost
        continue;
      }
      // A write may take fewer frames than offered, so both counters advance by what was accepted.
      data += static_cast<size_t>(n) * frameBytes;
      left -= static_cast<snd_pcm_uframes_t>(n);
    }
  }

  void Drain(const std::atomic<bool>& wake) override {
    // A sound shorter than the device's buffer has not started yet.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
    while (!wake && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
      snd_pcm_sframes_t delay = 0;
      if (snd_pcm_delay(pcm_, &delay) < 0 || delay <= 0) return;
      // Frames still queued become milliseconds, rounded up by one: 441 frames at 44100 Hz wait 11
      // ms. The poll below is capped at 50 ms, so the device's state is looked at regularly.
      const int ms = static_cast<int>(delay * 1000 / format_.rate) + 1;
      pollfd fd{wake_, POLLIN, 0};
      if (poll(&fd, 1, ms > 50 ? 50 : ms) > 0) ClearWake();
    }
  }

  void Drop() override {
    snd_pcm_drop(pcm_);
    // A dropped stream accepts no writes until it is prepared again.
    snd_pcm_prepare(pcm_);
  }

  void Wake() override {
    const uint64_t one = 1;
    // The eventfd keeps its count, so a wake sent just before the other thread enters poll still
    // ends that poll.
    [[maybe_unused]] ssize_t ignored = write(wake_, &one, sizeof one);
  }

 private:
  AlsaSink(snd_pcm_t* pcm, int wake, const PcmFormat& format)
      : pcm_(pcm), wake_(wake), format_(format) {}

  void ClearWake() {
    // One read takes the whole count and resets it to zero, so several wakes collapse into one.
    uint64_t count = 0;
    [[maybe_unused]] ssize_t ignored = read(wake_, &count, sizeof count);
  }

  // Until the device has room or somebody wakes the output.
  void WaitForRoom() {
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count <= 0) return;
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    // The eventfd takes slot 0 and the device's descriptors follow it, hence the extra element and
    // the + 1 below.
    fds[0] = pollfd{wake_, POLLIN, 0};
    if (snd_pcm_poll_descriptors(pcm_, fds.data() + 1, static_cast<unsigned>(count)) < 0) return;
    if (poll(fds.data(), fds.size(), -1) < 0) return;
    if (fds[0].revents & POLLIN) ClearWake();
    unsigned short events = 0;
    snd_pcm_poll_descriptors_revents(pcm_, fds.data() + 1, static_cast<unsigned>(count), &events);
  }

  snd_pcm_t* pcm_;
  int wake_;
  PcmFormat format_;
};

class AlsaAudioDevice final : public AudioDevice {
 public:
  std::unique_ptr<AudioOutput> OpenOutput(const PcmFormat& format, AudioBlockDone done,
                                          void* context) override {
    if (!IsPlayableFormat(format) || done == nullptr) return nullptr;
    std::unique_ptr<AudioSink> sink = AlsaSink::Open(format);
    if (!sink) sink = std::make_unique<SilentAudioSink>(format);
    return std::make_unique<ThreadedAudioOutput>(std::move(sink), done, context);
  }
};

}  // namespace

std::unique_ptr<AudioDevice> CreateAlsaAudioDevice() { return std::make_unique<AlsaAudioDevice>(); }

}  // namespace plat
