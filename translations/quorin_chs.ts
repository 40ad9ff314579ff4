<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Gui</name>
    <message>
        <source>Quorin Cart Dumper </source>
        <translation>Quorin 卡带读取器 </translation>
    </message>
    <message>
        <source>Quorin Dumper </source>
        <translation>Quorin 读取器 </translation>
    </message>
    <message>
        <source> started.</source>
        <translation> 已启动。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Cart Info</source>
        <translation>卡带信息</translation>
    </message>
    <message>
        <source>Read ROM</source>
        <translation>读取ROM</translation>
    </message>
    <message>
        <source>Write FLASH</source>
        <translation>写入FLASH</translation>
    </message>
    <message>
        <source>Read RAM</source>
        <translation>读取RAM</translation>
    </message>
    <message>
        <source>Write RAM</source>
        <translation>写入RAM</translation>
    </message>
    <message>
        <source>Erase FLASH</source>
        <translation>擦除FLASH</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功！</translation>
    </message>
    <message>
        <source>&gt;Operation failure.</source>
        <translation>&gt;操作失败。</translation>
    </message>
    <message>
        <source>&gt;Canceled.</source>
        <translation>&gt;已取消。</translation>
    </message>
    <message>
        <source>&gt;Timeout!</source>
        <translation>&gt;超时！</translation>
    </message>
    <message>
        <source>&gt;Error opening file.</source>
        <translation>&gt;打开文件出错。</translation>
    </message>
    <message>
        <source>&gt;File write error.</source>
        <translation>&gt;文件写入错误。</translation>
    </message>
    <message>
        <source>&gt;File read error.</source>
        <translation>&gt;文件读取错误。</translation>
    </message>
    <message>
        <source>&gt;Error sending data to device.</source>
        <translation>&gt;向设备发送数据出错。</translation>
    </message>
    <message>
        <source>&gt;Error opening device.</source>
        <translation>&gt;打开设备出错。</translation>
    </message>
    <message>
        <source>&gt;Bad file size.</source>
        <translation>&gt;文件大小错误。</translation>
    </message>
    <message>
        <source>&gt;Not support eep save.</source>
        <translation>&gt;不支持EEP存档。</translation>
    </message>
    <message>
        <source>&gt;Erase flash, please wait.</source>
        <translation>&gt;正在擦除闪存，请稍候。</translation>
    </message>
    <message>
        <source>&gt;Erase flash OK.</source>
        <translation>&gt;闪存擦除完成。</translation>
    </message>
    <message>
        <source>&gt;Start flash ROM, please wait.</source>
        <translation>&gt;开始写入ROM，请稍候。</translation>
    </message>
    <message>
        <source>--Device information--</source>
        <translation>--设备信息--</translation>
    </message>
    <message>
        <source>Device firmware version:</source>
        <translation>设备固件版本:</translation>
    </message>
    <message>
        <source>
--Flash information--</source>
        <translation>
--闪存信息--</translation>
    </message>
    <message>
        <source>Found Cindra (4Mbit)!</source>
        <translation>发现 Cindra (4Mbit)！</translation>
    </message>
    <message>
        <source>Found Pellaxa (64Mbit)!</source>
        <translation>发现 Pellaxa (64Mbit)！</translation>
    </message>
    <message>
        <source>Found Pellaxa V3 (32Mbit)!</source>
        <translation>发现 Pellaxa V3 (32Mbit)！</translation>
    </message>
    <message>
        <source>Found Pellaxa V3 Demo (32Mbit)!</source>
        <translation>发现 Pellaxa V3 Demo (32Mbit)！</translation>
    </message>
    <message>
        <source>Can not fount a flash cart!</source>
        <translation>未找到闪存卡带！</translation>
    </message>
    <message>
        <source>--Cartridge information--</source>
        <translation>--卡带信息--</translation>
    </message>
    <message>
        <source>Developer : </source>
        <translation>开发商 : </translation>
    </message>
    <message>
        <source>MinimumSystem : </source>
        <translation>最低系统 : </translation>
    </message>
    <message>
        <source>ROM SIZE : </source>
        <translation>ROM大小 : </translation>
    </message>
    <message>
        <source>RAM TYPE : EEP.</source>
        <translation>RAM类型 : EEP</translation>
    </message>
    <message>
        <source>RAM TYPE : SRAM.</source>
        <translation>RAM类型 : SRAM</translation>
    </message>
    <message>
        <source>RAM TYPE : NONE.</source>
        <translation>RAM类型 : 无</translation>
    </message>
    <message>
        <source>RAM SIZE : </source>
        <translation>RAM大小 : </translation>
    </message>
    <message>
        <source>Device connected</source>
        <translation>设备已连接</translation>
    </message>
    <message>
        <source>Device not found!</source>
        <translation>未找到设备！</translation>
    </message>
    <message>
        <source>Please set ROM SIZE.</source>
        <translation>请设置ROM大小。</translation>
    </message>
    <message>
        <source>Save ROM to...</source>
        <translation>ROM保存到...</translation>
    </message>
    <message>
        <source>WSC Rom Dumps (*.wsc);;WS Rom Dumps (*.ws)</source>
        <translation>WSC ROM转储 (*.wsc);;WS ROM转储 (*.ws)</translation>
    </message>
    <message>
        <source>Reading data from ROM to file:</source>
        <translation>正在从ROM读取数据到文件:</translation>
    </message>
    <message>
        <source>Erasing flash cartridge, please wait......</source>
        <translation>正在擦除闪存卡带，请稍候……</translation>
    </message>
    <message>
        <source>Can not fount a support flash cart!</source>
        <translation>未找到支持的闪存卡带！</translation>
    </message>
    <message>
        <source>Flash cartridge is not empty,Please erase first!</source>
        <translation>闪存卡带不为空，请先擦除！</translation>
    </message>
    <message>
        <source>Open ROM ...</source>
        <translation>打开ROM...</translation>
    </message>
    <message>
        <source>WSx ROM files (*.ws *.wsc)</source>
        <translation>WSx ROM文件 (*.ws *.wsc)</translation>
    </message>
    <message>
        <source>Write flash from file:</source>
        <translation>正在从文件写入闪存:</translation>
    </message>
    <message>
        <source>Please set RAM TYPE and RAM SIZE.</source>
        <translation>请设置RAM类型和RAM大小。</translation>
    </message>
    <message>
        <source>EEP not support.</source>
        <translation>不支持EEP。</translation>
    </message>
    <message>
        <source>Write to file...</source>
        <translation>写入文件...</translation>
    </message>
    <message>
        <source>WSx Save (*.sav)</source>
        <translation>WSx 存档 (*.sav)</translation>
    </message>
    <message>
        <source>Read Save from...</source>
        <translation>从文件读取存档...</translation>
    </message>
    <message>
        <source>WSx save files (*.sav)</source>
        <translation>WSx 存档文件 (*.sav)</translation>
    </message>
    <message>
        <source>Reading data from RAM to file:</source>
        <translation>正在从RAM读取数据到文件:</translation>
    </message>
    <message>
        <source>Writing data to RAM from file:</source>
        <translation>正在从文件写入数据到RAM:</translation>
    </message>
    <message>
        <source>Save size: </source>
        <translation>存档大小: </translation>
    </message>
    <message>
        <source>Not supported!
</source>
        <translation>不支持！
</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>ROM SIZE:</source>
        <translation>ROM大小:</translation>
    </message>
    <message>
        <source>RAM SIZE:</source>
        <translation>RAM大小:</translation>
    </message>
    <message>
        <source>RAM TYPE:</source>
        <translation>RAM类型:</translation>
    </message>
    <message>
        <source>SYS TYPE:</source>
        <translation>系统类型:</translation>
    </message>
    <message>
        <source>WSX</source>
        <translation>WSX</translation>
    </message>
</context>
<context>
    <name>About</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Quorin Cartridge dumper</source>
        <translation>Quorin 卡带读取器</translation>
    </message>
    <message>
        <source>Quorin Cartridge dumper for Windows </source>
        <translation>Quorin 卡带读取器 Windows 版 </translation>
    </message>
    <message>
        <source>Web site: &lt;a href=&quot;https://quorin.example.org/&quot;&gt;https://quorin.example.org/&lt;/a&gt;</source>
        <translation>网站: &lt;a href=&quot;https://quorin.example.org/&quot;&gt;https://quorin.example.org/&lt;/a&gt;</translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- transfer game saves between cartridge and PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation>本程序与设备（合称套件）可以：
- 备份自己拥有的卡带中的游戏，并在PC上游玩，
- 在卡带与PC之间传输游戏存档，
- 在主机上直接测试自己编写的游戏
  （需要可重写卡带）。
</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
</TS>
