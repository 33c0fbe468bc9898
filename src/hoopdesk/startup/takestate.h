// What a running Hoopdesk says of an unread "param.txt" when a second start asks it.
#pragma once

enum class TTakeState {
  Taking,   // it is free and a "paramfile" request waits to be given on: it takes the file soon
  Held,     // it holds its hand-overs back (a dialog, a drag): it takes the file afterwards
  Unasked,  // it is free and no request waits: nothing takes the file until one comes
};
