#pragma once

#include <QIcon>

// The address book's window icon (the address book and its import dialog show it): a closed
// book with a person on its cover, drawn at the sizes window managers ask for.
QIcon AddressBookIcon();
