/*
 * Opens SDL's default audio device for stereo 16-bit at 44100 Hz and feeds it from the inherited
 * software mixer on SDL's callback thread. Open records what SDL actually granted so GetOutputInfo
 * can report it, and sets the mixer's write-ahead from the callback size. The destructor closes
 * the device and quits the audio subsystem only when a device id was stored.
 */
#include "platform/audio/sdl/Device.h"

#include <SDL.h>

#include <string>

namespace platform::audio::sdl {

namespace {

// "signed 16-bit little-endian", "float 32-bit little-endian", "unsigned 8-bit", ...
std::string DescribeFormat(SDL_AudioFormat format) {
  // The byte order is added only for samples wider than 8 bits, since a single byte has none.
  const int bits = int(SDL_AUDIO_BITSIZE(format));
  std::string text = SDL_AUDIO_ISFLOAT(format)    ? "float"
                     : SDL_AUDIO_ISSIGNED(format) ? "signed"
                                                  : "unsigned";
  text += ' ';
  text += std::to_string(bits);
  text += "-bit";
  if (bits > 8) text += SDL_AUDIO_ISBIGENDIAN(format) ? " big-endian" : " little-endian";
  return text;
}

}  // namespace

std::unique_ptr<Device> Device::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &Device::Callback;
  SDL_AudioSpec have{};
  // The callback needs the device object, which needs the id: open paused, then attach.
  std::unique_ptr<Device> device(new Device(44100, 0));
  want.userdata = device.get();
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    if (error) *error = SDL_GetError();
    // The device is destroyed while its id is still 0, so its destructor leaves the subsystem
    // alone and it is quit here instead.
    device.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  device->mDeviceId = id;
  device->mObtained.driver = device->GetDriverName();
  device->mObtained.rate = uint32_t(have.freq);
  device->mObtained.channels = have.channels;
  device->mObtained.sampleFormat = DescribeFormat(have.format);
  // SDL may read one callback's worth ahead of what the device reports as played.
  uint32_t aheadMs = uint32_t(have.samples) * 1000 / uint32_t(have.freq ? have.freq : 44100);
  device->SetWriteAheadMs(aheadMs + 10);
  // Unpausing only now, after the id and the obtained format are stored, keeps the callback from
  // running against a half-set-up device.
  SDL_PauseAudioDevice(id, 0);
  return device;
}

Device::Device(uint32_t outputRate, uint32_t deviceId) : Mixer(outputRate), mDeviceId(deviceId) {}

Device::~Device() {
  if (mDeviceId) {
    SDL_CloseAudioDevice(mDeviceId);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

const char* Device::GetDriverName() const {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "";
}

OutputInfo Device::GetOutputInfo() const { return mObtained; }

void Device::Callback(void* self, uint8_t* stream, int bytes) {
  // The byte count is divided by four because one stereo 16-bit frame takes four bytes.
  static_cast<Device*>(self)->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(bytes) / 4);
}

}  // namespace platform::audio::sdl
