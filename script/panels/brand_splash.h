// The brand splash the game loop shows once at start-up.
#pragma once

namespace nesu {

// The picture "brand" of the script archive fades in over the screen
// (a left click shows it whole at once), stays 5 seconds or until a click,
// Enter or Escape, and fades out (a left click removes it at once). A
// missing picture raises the picture loader's error; a ScriptException
// removes the splash and is thrown on.
void ShowBrandSplash();

}  // namespace nesu
