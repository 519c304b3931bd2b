// The settings panel side of the host: description defaults for new tool
// containers.
#include "core.h"
#include "files/resources.h"

namespace host {

void applyDescriptionDefaults(const std::string& symbol, Container& out) {
  if (const std::vector<DescParam>* d = findDescription(symbol)) appendDescriptionDefaults(*d, out);
}

}  // namespace host
