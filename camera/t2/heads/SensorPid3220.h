// The cooled area head of product id 0x3220: an FPGA-register head (SensorFpgaRegister.h) with a
// thermoelectric cooler (FPGA register 81) and a thermistor (B = 3950, 10 kiloohm at 25 degrees)
// read through the FPGA's temperature unit. The cooler target goes to the unit as a thermistor
// code; readings and target are there only while the cooler is on.
#pragma once
#include "camera/t2/heads/SensorFpgaRegister.h"

class CSensorPid3220 : public CSensorFpgaRegister {
public:
    static constexpr uint8_t kReadingLow = 4;
    static constexpr uint8_t kTargetLow = 80, kTargetHigh = 83;
    static constexpr uint8_t kCoolerRegister = 81;
    static constexpr uint8_t kStrobe = 82, kUnit = 84;
    static constexpr int32_t kShutterMaxAfterStart = 100000000;

    explicit CSensorPid3220(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x6C);

    int HasCooler() override;
    int IsCoolerOn() override;
    int SetCoolerOn(int on) override;
    int HasTemperature() override;
    int GetTemperature(double* celsius) override;
    int HasThermistor() override;
    int GetCoolerTarget(int* celsius) override;
    int SetCoolerTarget(int celsius) override;

    // The thermistor law: degrees Celsius of a 16-bit code, false for a code that gives no
    // positive resistance (0 among them).
    static bool CelsiusOfCode(uint32_t code, double* celsius);
    static uint16_t CodeOfCelsius(int celsius);

    int32_t m_nCoolerTarget = 0;

protected:
    void WaitHeadReady() override;
    void AfterHeadReady() override;
    void AfterInit() override;

private:
    // Latches a reading in the temperature unit; the 16-bit code of two registers.
    uint32_t LatchAndRead(uint8_t lowRegister, uint8_t highRegister);
};
