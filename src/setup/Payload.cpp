#include "Payload.h"

#include <QResource>

// The compressed resource archive linked into the program at build time.
extern "C" const unsigned char zelmoor_setup_payload[];

QString CarriedPayloadRoot() {
  static const bool registered = QResource::registerResource(zelmoor_setup_payload);
  return registered ? QStringLiteral(":/payload") : QString();
}
