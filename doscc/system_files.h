// Files as the DOS view of the platform shows them: what plan_command and
// prepare_source see when doscc runs.
#pragma once

#include "doscc/plan.h"

class SystemFiles : public Files {
public:
    std::optional<std::string> find(std::string_view dos_path) const override;
    std::string create_path(std::string_view dos_path) const override;
    std::vector<std::string> expand(std::string_view dos_pattern) const override;
    std::optional<std::string> read(std::string_view dos_path) const override;
    std::vector<std::string> members(std::string_view posix_path) const override;
    std::optional<std::string> variable(std::string_view name) const override;
    bool exists(std::string_view posix_path) const override;
    std::string identity(std::string_view posix_path) const override;
};
