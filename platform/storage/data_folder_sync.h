// Makes the data folder's committed writes last where the target keeps the folder elsewhere
// than on a disk. The build picks one source: data_folder_sync_none.cpp (the desktop, whose
// files are the store) or data_folder_sync_idbfs.cpp (the browser: the folder is in memory over
// IndexedDB, mounted and loaded by the page before the program starts, and copied back here).
#pragma once

// After a commit: the folder's files are on their way to lasting storage (in the browser one
// copy at a time; a commit during a copy is taken by the next).
void PersistDataFolder();
