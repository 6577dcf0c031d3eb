// The question that comes before anything is written when the product is running.
#pragma once

// While the main executable in the destination folder is held by another program (the product
// itself, started earlier), asks the user to close it: Retry looks again, Cancel gives false.
// True when the file is free or not there.
bool WaitUntilProductIsClosed();
