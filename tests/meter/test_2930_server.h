#pragma once
// A register-map meter behind a FakeLink, for the 2930 model tests: it
// answers functions 3, 4, 16, 25 and 26-28 in RTU or TCP framing (whichever
// the link uses), records every request and can be told to stay silent or
// refuse particular requests. Time runs on a ManualTickSource, so retries
// and timeouts cost no real time.
#include "link/comm.h"
#include "common/fake_link.h"
#include "meter/modbus_frame.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

struct SeenRequest {
    uint8_t unit;
    uint8_t function;
    int firstRegister;      // 1-based
    int registers;
    QByteArray data;
};

class RegisterMeter {
public:
    explicit RegisterMeter(FakeLink& peer) : m_peer(peer)
    {
        holding.assign(2001, 0);
        input.assign(321, 0);
        peer.setResponder([this](FakeLink& p, const QByteArray& sent) { answer(p, sent); });
    }

    // 1-based register maps (index 0 unused).
    std::vector<uint16_t> holding;
    std::vector<uint16_t> input;
    std::vector<SeenRequest> requests;
    uint8_t slave = 1;
    uint8_t otherSlave = 0;         // a second meter on the same line (0: none)
    // Return false to let a request go unanswered (n = 0 for the first).
    std::function<bool(const SeenRequest&, int n)> answers = [](const SeenRequest&, int) { return true; };
    // Privileged commands that are confirmed.
    std::function<bool(uint8_t function)> confirm = [](uint8_t) { return true; };
    std::vector<uint8_t> privileged;  // every privileged function received, in order

    // A 32-bit value at a register pair, low-order register first.
    void setValue(std::vector<uint16_t>& map, int reg, uint32_t v)
    {
        map[size_t(reg)] = uint16_t(v & 0xFFFF);
        map[size_t(reg) + 1] = uint16_t(v >> 16);
    }
    void setFloat(std::vector<uint16_t>& map, int reg, float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        setValue(map, reg, v);
    }
    uint32_t value(const std::vector<uint16_t>& map, int reg) const
    {
        return uint32_t(map[size_t(reg)]) | uint32_t(map[size_t(reg) + 1]) << 16;
    }

    std::vector<SeenRequest> withFunction(uint8_t f) const
    {
        std::vector<SeenRequest> out;
        for (const auto& r : requests)
            if (r.function == f)
                out.push_back(r);
        return out;
    }

private:
    void answer(FakeLink& p, const QByteArray& sent)
    {
        const bool tcp = p.link && p.link->m_isTcp;
        modbus::Request req;
        const auto* bytes = reinterpret_cast<const uint8_t*>(sent.constData());
        const auto status = tcp ? modbus::ParseTcpRequest(bytes, size_t(sent.size()), req)
                                : modbus::ParseRtuRequest(bytes, size_t(sent.size()), req);
        if (status != modbus::ParseStatus::Ok)
            return;
        SeenRequest seen{req.unit, req.function, req.address + 1, req.registers, req.data};
        requests.push_back(seen);
        if (!answers(seen, int(requests.size()) - 1) || (req.unit != slave && (otherSlave == 0 || req.unit != otherSlave)))
            return;

        QByteArray pdu;
        std::vector<uint16_t>* map = req.function == modbus::ReadInput ? &input : &holding;
        if (modbus::IsRead(req.function)) {
            if (seen.firstRegister + seen.registers - 1 >= int(map->size())) {
                pdu = modbus::ExceptionPdu(req.function, modbus::IllegalDataAddress);
            } else {
                QByteArray data;
                for (int r = 0; r < seen.registers; ++r) {
                    const uint16_t v = (*map)[size_t(seen.firstRegister + r)];
                    data.append(char(v >> 8));
                    data.append(char(v & 0xFF));
                }
                pdu = modbus::ReadReplyPdu(req.function, data);
            }
        } else if (modbus::IsWrite(req.function)) {
            for (int r = 0; r < seen.registers && seen.firstRegister + r < int(holding.size()); ++r)
                holding[size_t(seen.firstRegister + r)] =
                    uint16_t(uint8_t(req.data[2 * r]) << 8 | uint8_t(req.data[2 * r + 1]));
            pdu = modbus::WriteReplyPdu(req.function, req.address, req.registers);
        } else if (modbus::IsPrivileged(req.function)) {
            privileged.push_back(req.function);
            if (!confirm(req.function))
                return;
            pdu = req.pdu;
        } else {
            pdu = modbus::ExceptionPdu(req.function, modbus::IllegalFunction);
        }
        p.reply(tcp ? modbus::TcpFrame(req.transactionId, req.unit, pdu) : modbus::RtuFrame(req.unit, pdu), 5);
    }

    FakeLink& m_peer;
};
