#pragma once

// The application's version, as shown to users and in crash reports.
inline constexpr const char* brindlexVersion = "2.1.0";
