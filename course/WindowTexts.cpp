#include "course/WindowTexts.h"

#include <BelmarinVersion.h>

namespace belmarin::text {

std::string_view shownVersion()
{
    const std::string_view version = kVersion;
    const std::size_t major = version.find('.');
    return major == std::string_view::npos ? version : version.substr(0, version.find('.', major + 1));
}

std::string windowCaption()
{
    std::string caption(programName);
    caption += ' ';
    caption += shownVersion();
    return caption;
}

std::string versionLine(std::string_view version)
{
    std::string line = "版本 ";
    line += version;
    return line;
}

}  // namespace belmarin::text
