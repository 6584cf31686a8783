#pragma once
#include <cstdint>
#include <string>

#include "common/foundation/persistent.h"

class Device;
class PmrError;
class XmlObject;

// A named check a device runs as a whole. A concrete diagnosis supplies Run, which
// fills the result element with the builders below; Execute frames it.
class Diagnosis : public Persistent {
public:
    Diagnosis();
    Diagnosis(const Diagnosis& other);
    Diagnosis(std::string name, Device* device);
    Diagnosis& operator=(const Diagnosis&) = delete;
    ~Diagnosis() override;

    std::uint32_t GetVersion() const override;
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    // Sets the result's "currentState" and adds the findings.
    virtual void Run(XmlObject& command, XmlObject& result) = 0;

    // The "diagnosisResult" element of one run; failures of Run become its error child.
    XmlObject Execute(XmlObject& command);

    const std::string& GetName() const { return name_; }
    Device* GetDevice() const { return device_; }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& caption) { caption_ = caption; }
    const std::string& GetDescription() const { return description_; }
    void SetDescription(const std::string& description) { description_ = description; }
    bool HasError() const { return error_; }
    // The caption, or the name when the caption is empty.
    std::string GetDisplayText() const;

    // Element builders: each appends one element to parent. A null device means the
    // diagnosis's own.
    void MakeInfo(XmlObject& parent, const std::string& caption, const Device* device = nullptr);
    void MakeError(XmlObject& parent, const std::string& caption, const std::string& text,
                   const Device* device = nullptr);
    void MakeWarning(XmlObject& parent, const std::string& caption, const std::string& text);
    void MakeTextFile(XmlObject& parent, const std::string& fileName);
    void MakeDeviceAction(XmlObject& parent, const std::string& action, const std::string& caption,
                          const Device* device = nullptr, const Device* subDevice = nullptr);

private:
    const Device* DeviceOr(const Device* device) const;
    static std::string DeviceName(const Device* device);
    static void AddFailure(XmlObject& result, const PmrError& error);
    void AddInternalError(XmlObject& result, const std::string& message, bool withMessage);

    std::string name_;
    Device* device_ = nullptr;
    std::string caption_;
    std::string description_;
    bool error_ = false;
};
