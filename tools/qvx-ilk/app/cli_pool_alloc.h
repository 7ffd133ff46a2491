// The program's allocator for the host's allocation pointers (qvx_SysNewFunc & co), installed
// at the start of main before anything is allocated through them, and never taken back.
//
// Reading a document for detection makes and frees thousands of small blocks (fields, values,
// strings), and the general allocator spent a third of a scan's time on them. Blocks up to 64
// KB come from free lists by size class (16-byte steps up to 512 bytes, then powers of two),
// carved from slabs that are kept for the life of the process; larger ones go to malloc. Every
// block starts 16 bytes after a header that names its class, so that the delete functions need
// no size. Each thread has free
// lists of its own, so that detection's workers allocate without a lock and without sharing a
// cache line: a block goes onto the list of the thread that frees it, and the lists of a thread
// that ends stay in their slabs unused (a worker lives for a whole detection, so that is
// bounded by the workers' peak use); every slab stays linked in one list of the process. An address-sanitizer build keeps malloc, so that
// the sanitizer still sees every block. Large blocks are mapped on their own (glibc), so that
// the memory of a document freed goes back to the system before the next is read.
#pragma once

void qvx_CliInstallPoolAllocator();
