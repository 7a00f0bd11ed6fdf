#include "sound/dx_music.h"

namespace nesu {

int DxMusic::Init(ISoundDevice* device, platform::Owner) {
    m_pDS = device;
    // The performance object cannot be created: no synthesiser is installed.
    return 0;
}

int DxMusic::ReleaseAll() {
    if (m_pLoader) m_pLoader->Release();
    if (m_pPerformance) m_pPerformance->Release();
    m_pLoader = nullptr;
    m_pPerformance = nullptr;
    return 1;
}

}  // namespace nesu
