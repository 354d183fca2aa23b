#pragma once

// An SQLite file layer over the default one that hands the write-ahead log each commit's frames
// in one write instead of two writes a frame.
//
// SQLite writes a frame as its 24-byte header and then its page, each with its own call, so a
// received fax's commit (the table, its sequence and four indexes: six or seven frames) made
// thirteen write calls before its sync, and on a virtual machine each call costs about as much
// as the sync's own work for a page. Here the frames that follow one another are kept in memory
// and written together: at the end of the commit frame (the frame whose header gives the
// database's size), before any other call on the log (sync, read, size, truncate, close), when
// a write does not follow the last, and when the kept bytes reach a bound. So a commit is in the
// file, in full, before SQLite syncs it or tells other connections of it, whatever the
// connection's synchronous setting; a write that fails fails the call that writes it out, within
// the same transaction.
//
// The database file and the shared-memory index are the default layer's own, untouched.

// The layer's name for sqlite3_open_v2, registered on first use; nullptr when SQLite has no
// default layer to go over.
const char *WalWriteBatchVfs();
