// Where the scenario back (Ctrl+Z) takes the player: the start of the page
// being played.
//
// The session keeps the point at the start of every run (new game, load,
// prologue skip) and the page break keeps it at every page start: the page
// after which a run restarts there, the five page-state records and the
// backlog as they stood. The variables of that moment are the snapshot
// SavedVariables, which is taken at the same moments and which the scenario
// back does not touch. Going back puts all of it in place again, so that
// the next run starts at that page the way a load would, without save.dat.
#pragma once

namespace nesu {

// Keeps the point: the run restarts after page `page` (-1: at the first
// node), with the page state and the backlog as they are now.
void KeepRewindPoint(int page);

// Puts the point back: ScriptVariables from the snapshot, the page-state
// records, StartPage, and the backlog as it stood.
void GoBackToRewindPoint();

}  // namespace nesu
