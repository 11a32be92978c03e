/*
 * Connects the store, the watcher and both windows with one callback and one signal.
 */
#include "app/changes_elsewhere.h"

#include "day_editor/unit2.h"
#include "errand_file/errand_store.h"
#include "month_view/unit1.h"
#include "sync/errand_file_watcher.h"
#include "ui_common/form_building.h"

void followChangesElsewhere(ErrandFileWatcher &watcher, ErrandStore &errands, TForm1 &Form1, TForm2 &Form2,
                            MessageBoxes &boxes)
{
    errands.addAfterSave([&watcher] { watcher.noteOwnSave(); });
    // Form1 is the connection's context, so the handler ends with it; Form2 must live as long.
    QObject::connect(&watcher, &ErrandFileWatcher::changedElsewhere, &Form1, guarded(boxes, [&Form1, &Form2] {
        Form1.showErrandMarks();
        Form2.followStoredErrand();
    }));
}
