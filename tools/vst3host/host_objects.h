// The host's side of the interface: a memory byte stream, parameter changes with their value
// queues, the host context and a component handler that records the edits it receives and
// checks that each came from the UI thread (the host's main thread, outside process).
//
// They live on the host's stack or in its objects and are never deleted through release;
// their counts are kept only so a plug-in's addRef and release balance can be checked.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "thread_rules.h"
#include "vst3_audio.h"

namespace fenmoor::vst3host {

// Counts without ever deleting.
template <typename Interface>
class HostObject : public Interface {
public:
    vst3::uint32 VST3_API addRef() override { return ++refs_; }
    vst3::uint32 VST3_API release() override { return --refs_; }
    int references() const { return refs_; }

protected:
    std::atomic<int> refs_{1};
};

class MemoryStream final : public HostObject<vst3::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    vst3::tresult VST3_API queryInterface(const char* iid, void** obj) override;
    vst3::tresult VST3_API read(void* buffer, vst3::int32 numBytes,
                                vst3::int32* numBytesRead) override;
    vst3::tresult VST3_API write(void* buffer, vst3::int32 numBytes,
                                 vst3::int32* numBytesWritten) override;
    vst3::tresult VST3_API seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult VST3_API tell(vst3::int64* pos) override;

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    void rewind() { position_ = 0; }
    // Largest number of bytes one read delivers (a host that hands out data in pieces).
    void setReadLimit(vst3::int32 limit) { readLimit_ = limit; }

private:
    std::vector<unsigned char> bytes_;
    std::size_t position_ = 0;
    vst3::int32 readLimit_ = 0x7FFFFFFF;
};

class ParamValueQueue final : public HostObject<vst3::IParamValueQueue> {
public:
    explicit ParamValueQueue(vst3::ParamID id = 0) : id_(id) {}
    vst3::tresult VST3_API queryInterface(const char* iid, void** obj) override;
    vst3::ParamID VST3_API getParameterId() override { return id_; }
    vst3::int32 VST3_API getPointCount() override
    {
        return static_cast<vst3::int32>(points_.size());
    }
    vst3::tresult VST3_API getPoint(vst3::int32 index, vst3::int32* offset,
                                    vst3::ParamValue* value) override;
    vst3::tresult VST3_API addPoint(vst3::int32 offset, vst3::ParamValue value,
                                    vst3::int32* index) override;

    void reset(vst3::ParamID id)
    {
        id_ = id;
        points_.clear();
    }

private:
    vst3::ParamID id_;
    std::vector<std::pair<vst3::int32, vst3::ParamValue>> points_;
};

// A fixed set of queues reused from call to call (clear() keeps their memory).
class ParameterChanges final : public HostObject<vst3::IParameterChanges> {
public:
    explicit ParameterChanges(int capacity = 16);
    vst3::tresult VST3_API queryInterface(const char* iid, void** obj) override;
    vst3::int32 VST3_API getParameterCount() override { return used_; }
    vst3::IParamValueQueue* VST3_API getParameterData(vst3::int32 index) override;
    vst3::IParamValueQueue* VST3_API addParameterData(const vst3::ParamID* id,
                                                      vst3::int32* index) override;

    void clear() { used_ = 0; }
    // Adds a point to the queue of `id` (made when missing); false when all queues are used.
    bool add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value);

private:
    std::vector<ParamValueQueue> queues_;
    vst3::int32 used_ = 0;
};

class HostApplication final : public HostObject<vst3::IHostApplication> {
public:
    vst3::tresult VST3_API queryInterface(const char* iid, void** obj) override;
    vst3::tresult VST3_API getName(vst3::char16* name) override;
    vst3::tresult VST3_API createInstance(char*, char*, void** obj) override;
};

class ComponentHandler final : public HostObject<vst3::IComponentHandler> {
public:
    vst3::tresult VST3_API queryInterface(const char* iid, void** obj) override;
    vst3::tresult VST3_API beginEdit(vst3::ParamID) override { return received("beginEdit"); }
    vst3::tresult VST3_API performEdit(vst3::ParamID, vst3::ParamValue) override
    {
        return received("performEdit");
    }
    vst3::tresult VST3_API endEdit(vst3::ParamID) override { return received("endEdit"); }
    vst3::tresult VST3_API restartComponent(vst3::int32) override
    {
        return received("restartComponent");
    }
    std::atomic<int> calls{0};  // every callback the plug-in made
    host::ThreadRules threads;  // the owner marks its process calls

private:
    vst3::tresult received(const char* call)
    {
        ++calls;
        threads.needMain(call);
        return vst3::kResultOk;
    }
};

}  // namespace fenmoor::vst3host
