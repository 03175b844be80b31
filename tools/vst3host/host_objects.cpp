/*
 * Answers the calls a plug-in makes back into its host: state read and written through a byte
 * stream, parameter changes fetched for a block, and the host's name. Reads and writes of the
 * stream share one position, so data just written must be rewound or sought before it can be read
 * back. Parameter changes come from a fixed pool of queues, which the caller clears before each
 * block, fills with points and then hands to the process call.
 */
#include "host_objects.h"

#include <algorithm>
#include <cstring>

#include "vst3_support.h"

namespace fenmoor::vst3host {

namespace {

// Serves FUnknown and the one interface the object implements. A match adds a reference that the
// caller must release; anything else sets *obj to null, so no stale pointer is left behind.
template <typename Interface>
vst3::tresult answer(Interface* self, const vst3::Uid& own, const char* iid, void** obj)
{
    if (!obj) return vst3::kInvalidArgument;
    if (vst3::iidFUnknown.matches(iid) || own.matches(iid)) {
        self->addRef();
        *obj = self;
        return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
}

}  // namespace

vst3::tresult MemoryStream::queryInterface(const char* iid, void** obj)
{
    return answer(this, vst3::iidIBStream, iid, obj);
}

// Delivers the smallest of the bytes left, the bytes asked for and the read limit. With 10 bytes
// stored and the position at 8, a request for 4 copies 2. At or past the end it still returns
// kResultOk, with a count of 0.
vst3::tresult MemoryStream::read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead)
{
    if (numBytesRead) *numBytesRead = 0;
    if (!buffer || numBytes < 0) return vst3::kInvalidArgument;
    const std::size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::size_t n =
        std::min<std::size_t>({left, std::size_t(numBytes), std::size_t(readLimit_)});
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (numBytesRead) *numBytesRead = static_cast<vst3::int32>(n);
    return vst3::kResultOk;
}

vst3::tresult MemoryStream::write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten)
{
    if (numBytesWritten) *numBytesWritten = 0;
    if (!buffer || numBytes < 0) return vst3::kInvalidArgument;
    const auto* b = static_cast<const unsigned char*>(buffer);
    // Writing inside the data overwrites it and only a longer reach grows the vector. After a seek
    // past the end, the gap is filled with zeros.
    if (bytes_.size() < position_ + numBytes) bytes_.resize(position_ + numBytes);
    std::memcpy(bytes_.data() + position_, b, numBytes);
    position_ += numBytes;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return vst3::kResultOk;
}

vst3::tresult MemoryStream::seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result)
{
    vst3::int64 base = 0;
    if (mode == vst3::kIBSeekCur)
        base = static_cast<vst3::int64>(position_);
    else if (mode == vst3::kIBSeekEnd)
        base = static_cast<vst3::int64>(bytes_.size());
    else if (mode != vst3::kIBSeekSet)
        return vst3::kInvalidArgument;
    // A target before the start is refused and the position stays put; one past the end is
    // accepted. From the end of 10 bytes, -4 gives 6.
    if (base + pos < 0) return vst3::kInvalidArgument;
    position_ = static_cast<std::size_t>(base + pos);
    if (result) *result = static_cast<vst3::int64>(position_);
    return vst3::kResultOk;
}

vst3::tresult MemoryStream::tell(vst3::int64* pos)
{
    if (!pos) return vst3::kInvalidArgument;
    *pos = static_cast<vst3::int64>(position_);
    return vst3::kResultOk;
}

vst3::tresult ParamValueQueue::queryInterface(const char* iid, void** obj)
{
    return answer(this, vst3::iidIParamValueQueue, iid, obj);
}

vst3::tresult ParamValueQueue::getPoint(vst3::int32 index, vst3::int32* offset,
                                        vst3::ParamValue* value)
{
    if (index < 0 || index >= getPointCount() || !offset || !value) return vst3::kResultFalse;
    *offset = points_[index].first;
    *value = points_[index].second;
    return vst3::kResultOk;
}

vst3::tresult ParamValueQueue::addPoint(vst3::int32 offset, vst3::ParamValue value,
                                        vst3::int32* index)
{
    points_.emplace_back(offset, value);
    if (index) *index = getPointCount() - 1;
    return vst3::kResultOk;
}

ParameterChanges::ParameterChanges(int capacity) : queues_(capacity) {}

vst3::tresult ParameterChanges::queryInterface(const char* iid, void** obj)
{
    return answer(this, vst3::iidIParameterChanges, iid, obj);
}

vst3::IParamValueQueue* ParameterChanges::getParameterData(vst3::int32 index)
{
    return index >= 0 && index < used_ ? &queues_[index] : nullptr;
}

// Gives a parameter one queue per block: an id already in use gets its existing queue back, so its
// points gather there. The pool never grows, which keeps the returned pointers valid.
vst3::IParamValueQueue* ParameterChanges::addParameterData(const vst3::ParamID* id,
                                                           vst3::int32* index)
{
    if (!id) return nullptr;
    for (vst3::int32 i = 0; i < used_; ++i)
        if (queues_[i].getParameterId() == *id) {
            if (index) *index = i;
            return &queues_[i];
        }
    if (used_ == static_cast<vst3::int32>(queues_.size())) return nullptr;
    // A reused queue still holds the points of an earlier block, because clear() resets only the
    // count; they are dropped here.
    queues_[used_].reset(*id);
    if (index) *index = used_;
    return &queues_[used_++];
}

bool ParameterChanges::add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value)
{
    vst3::IParamValueQueue* queue = addParameterData(&id, nullptr);
    return queue && queue->addPoint(offset, value, nullptr) == vst3::kResultOk;
}

vst3::tresult HostApplication::queryInterface(const char* iid, void** obj)
{
    return answer(this, vst3::iidIHostApplication, iid, obj);
}

vst3::tresult HostApplication::getName(vst3::char16* name)
{
    if (!name) return vst3::kInvalidArgument;
    vst3::copyText(name, vst3::stringUnits, "fenmoor-vst3host");
    return vst3::kResultOk;
}

// Creates nothing for the plug-in: every request is declined, with *obj set to null.
vst3::tresult HostApplication::createInstance(char*, char*, void** obj)
{
    if (obj) *obj = nullptr;
    return vst3::kResultFalse;
}

vst3::tresult ComponentHandler::queryInterface(const char* iid, void** obj)
{
    return answer(this, vst3::iidIComponentHandler, iid, obj);
}

}  // namespace fenmoor::vst3host
