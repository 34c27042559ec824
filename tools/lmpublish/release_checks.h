// What the updater would get wrong in a release, found before anything is
// written.
#pragma once

#include <string>
#include <vector>

#include "publish_options.h"
#include "release_file.h"

// One line per problem of the files' names and paths.
std::vector<std::string> CheckReleaseFiles(const std::vector<ReleaseFile>& files);

// Gives the files the actions of --run, --register and --system32; one line
// per option that names no listed file or cannot work.
std::vector<std::string> AssignActions(std::vector<ReleaseFile>& files, const PublishOptions& options);

// Whether `inner` is `outer` or lies below it, links resolved.
bool FolderIsInside(const std::wstring& inner, const std::wstring& outer);
