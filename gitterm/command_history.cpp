#include "gitterm/command_history.h"

namespace gitterm {

void CommandHistory::add(const QString& command)
{
    if (entries_.isEmpty() || entries_.last() != command)
        entries_.append(command);
    position_ = entries_.size();
    typed_.clear();
}

QString CommandHistory::older(const QString& shown)
{
    if (position_ == 0)
        return shown;
    if (position_ == entries_.size())
        typed_ = shown;
    return entries_[--position_];
}

QString CommandHistory::newer(const QString& shown)
{
    if (position_ == entries_.size())
        return shown;
    ++position_;
    return position_ == entries_.size() ? typed_ : entries_[position_];
}

} // namespace gitterm
