// Writing the install record into the destination folder at the end of a run.
#pragma once

// Lists every product file and the shortcut this run wrote, each file with its size and CRC-32
// as it now lies on the disk, in the record file of the destination folder, and the files the
// split kept whose bytes are still those the folder's earlier record lists. The record is
// journalled like every other file, so a later failure takes it back too.
void WriteInstallRecord();
