// The places of the coverage items: where the report copy of a source shows each item of the
// code annotation.
#ifndef GOALCOV_PLATFORM_SRCHTML_PLACES_H
#define GOALCOV_PLATFORM_SRCHTML_PLACES_H

#include <string>
#include <unordered_map>

namespace srchtml {

struct ItemPlace
{
    std::string copyName; // report copy, relative to the temp folder
    int line = 0;
    int endLine = 0; // a statement block's last line, else 0
    std::string userFile;
};

// Info uid -> where its report copy shows it.
using PlaceMap = std::unordered_map<std::string, ItemPlace>;

// readPlaces without a reader: false when that road is not sure to give what the reader gives
// (its messages included), and places is left as it was.
bool readPlacesFast(const std::string& path, PlaceMap& places);

// The places read with a text reader, the road for any annotation readPlacesFast leaves. The
// parser's messages are left to reportAnnotationMessages: reported tells whether there are any,
// text keeps the input for them.
bool readPlaces(const std::string& path, PlaceMap& places, std::string& reason, std::string& text,
                bool& reported);

// The annotation's parser messages, parsed again for them only.
void reportAnnotationMessages(const std::string& path, const std::string& text, bool reported);

} // namespace srchtml

#endif
