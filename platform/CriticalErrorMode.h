#pragma once

// While on, a drive that does not answer makes a query fail at once instead of
// asking the user. Linux never asks, and the space queries give up on their own
// after a few seconds, so the mode only is remembered. Returns the previous mode.
bool SetCriticalErrorMode(bool on);
