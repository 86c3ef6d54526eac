#include "typing/desk_macro_table.h"

// Per macro: raw value, German title, symbol name, and the theme icons that
// stand for the symbol here, the first one the theme has being used.
const DeskMacroTable::Row DeskMacroTable::rows[8] = {
    {DeskMacro::volumeDown, "volume-down", u"Leiser", "speaker.minus.fill", {"audio-volume-low-symbolic"}},
    {DeskMacro::volumeUp, "volume-up", u"Lauter", "speaker.plus.fill", {"audio-volume-high-symbolic"}},
    {DeskMacro::mute, "mute", u"Stumm", "speaker.slash.fill", {"audio-volume-muted-symbolic"}},
    {DeskMacro::play, "play", u"Wiedergabe", "playpause.fill",
     {"media-playback-start-symbolic", "media-playback-pause-symbolic"}},
    {DeskMacro::previous, "previous", u"Vorheriger Titel", "backward.fill",
     {"media-skip-backward-symbolic", "media-seek-backward-symbolic"}},
    {DeskMacro::next, "next", u"Nächster Titel", "forward.fill",
     {"media-skip-forward-symbolic", "media-seek-forward-symbolic"}},
    {DeskMacro::dimmer, "dimmer", u"Dunkler", "sun.min.fill",
     {"display-brightness-low-symbolic", "display-brightness-symbolic"}},
    {DeskMacro::brighter, "brighter", u"Heller", "sun.max.fill",
     {"display-brightness-high-symbolic", "weather-clear-symbolic", "display-brightness-symbolic"}},
};
