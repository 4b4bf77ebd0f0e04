/*
 * Supplies the default output description, which carries only the mix rate, and opens the desktop
 * device through SDL.
 */
#include "platform/audio/AudioDevice.h"

#include "platform/audio/sdl/Device.h"

namespace platform::audio {

OutputInfo IDevice::GetOutputInfo() const {
  OutputInfo info;
  info.rate = GetOutputRate();
  return info;
}

std::unique_ptr<IDevice> OpenDesktopDevice(std::string* error) { return sdl::Device::Open(error); }

}  // namespace platform::audio
