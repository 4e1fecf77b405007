#pragma once
// Looks of the start and stop buttons: they carry no text, only an image, and a green
// background marks the button whose action is in force.

inline constexpr const char *StartIdleStyle = "QPushButton{image: url(:/start.png);}";
inline constexpr const char *StartActiveStyle =
    "QPushButton{image: url(:/start.png); background-color: rgb(0, 255, 0);}";
inline constexpr const char *StopIdleStyle = "QPushButton{ image: url(:/stop.png); }";
inline constexpr const char *StopActiveStyle =
    "QPushButton{ image: url(:/stop.png); background-color: rgb(0, 255, 0); }";
