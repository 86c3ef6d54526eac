#pragma once

class BoardFeed;
class DiscordLink;
class LiveBars;

// Connects the board feed to the spectrum capture and the Discord link.
namespace BoardHooks {

// From the next refresh on, `feed` starts and stops `bars` with the spectrum
// widget and reads its levels, and its Discord step reads and kicks `discord`.
void plug(BoardFeed& feed, LiveBars& bars, DiscordLink& discord);

}  // namespace BoardHooks
