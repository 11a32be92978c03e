#pragma once

class ErrandFileWatcher;
class ErrandStore;
class MessageBoxes;
class TForm1;
class TForm2;

// Wires the errand file's watcher to the windows, so that the program follows what another running
// copy of it or a sync tool writes into the file: the store tells the watcher of each of the program's
// own saves, which are no news; any other change marks the shown month's errands again (the search's
// colours and the year and month fields stay as they are) and lets the day editor follow
// (TForm2::followStoredErrand), inside the handler guard.
void followChangesElsewhere(ErrandFileWatcher &watcher, ErrandStore &errands, TForm1 &Form1, TForm2 &Form2,
                            MessageBoxes &boxes);
